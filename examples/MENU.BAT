@ECHO OFF
REM Starts the menu shell (MENUSH.COM) and runs what it hands over in
REM RUNIT.BAT, which ends by starting MENU.BAT again: the menu comes back.
REM Typed as MENU [options] [menu file], it keeps them in MENUARGS for the
REM whole cycle; RUNIT.BAT calls it as MENU.BAT while MENUCYCLE is 1, and
REM then MENUARGS is used again. (With the environment full, SET fails: the
REM first menu still gets the options, the ones after it the defaults.)
IF "%1"=="/?" GOTO HELP
IF "%1"=="-?" GOTO HELP
IF NOT "%0"=="MENU.BAT" GOTO TYPED
IF "%MENUCYCLE%"=="1" GOTO AGAIN
:TYPED
SET MENUARGS=%1 %2 %3 %4 %5 %6 %7 %8 %9
SET MENUCYCLE=
IF EXIST RUNIT.BAT DEL RUNIT.BAT
IF EXIST RUNIT.BAT GOTO STALE
MENUSH %1 %2 %3 %4 %5 %6 %7 %8 %9
GOTO RAN
:AGAIN
SET MENUCYCLE=
IF EXIST RUNIT.BAT DEL RUNIT.BAT
IF EXIST RUNIT.BAT GOTO STALE
MENUSH %MENUARGS%
:RAN
REM Only a hand-off the shell has just written runs, and only after exit 0.
IF ERRORLEVEL 1 GOTO END
IF NOT EXIST RUNIT.BAT GOTO END
SET MENUCYCLE=1
RUNIT
:STALE
ECHO MENU: the old RUNIT.BAT cannot be deleted (read-only?), so nothing runs.
ECHO Remove it (ATTRIB -R RUNIT.BAT, then DEL RUNIT.BAT) and type MENU again.
GOTO END
:HELP
MENUSH /?
:END
