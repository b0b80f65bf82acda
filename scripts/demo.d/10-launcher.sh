# The client launcher: starting the client and handing it the run.
echo "== launcher: starting the client =="
$WINERUN launcher_demo.exe
