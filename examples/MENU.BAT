@ECHO OFF
REM Starts the menu shell (MENUSH.COM) and runs what it hands over in
REM RUNIT.BAT, which ends by starting MENU.BAT again: the menu comes back.
REM Typed as MENU [options] [menu file], it keeps them in MENUARGS for the
REM whole cycle; RUNIT.BAT calls it as MENU.BAT, which uses MENUARGS again.
REM (With the environment full, SET fails: the first menu still gets the
REM options, the ones after it the defaults.)
IF "%0"=="MENU.BAT" GOTO AGAIN
SET MENUARGS=%1 %2 %3 %4 %5 %6 %7 %8 %9
IF EXIST RUNIT.BAT DEL RUNIT.BAT
MENUSH %1 %2 %3 %4 %5 %6 %7 %8 %9
GOTO RAN
:AGAIN
IF EXIST RUNIT.BAT DEL RUNIT.BAT
MENUSH %MENUARGS%
:RAN
REM Only a hand-off the shell has just written runs, and only after exit 0.
IF ERRORLEVEL 1 GOTO END
IF EXIST RUNIT.BAT RUNIT
:END
