@ECHO OFF
REM Starts the menu shell and runs what it hands over in RUNIT.BAT.
REM RUNIT.BAT ends by starting this file again, so the menu comes back.
MENU %1 %2 %3 %4
IF ERRORLEVEL 1 GOTO END
IF EXIST RUNIT.BAT RUNIT
:END
