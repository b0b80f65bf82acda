# The script IDE: a button's Click script run, compiled and debugged through
# script documents, against the stand-ins of the client, core and engines. The
# debugger pauses in a called procedure at a breakpoint and its window, with
# the script lines, the call stack and the variables filled, is saved as a PNG;
# so is the client's script editor pane bound to the IDE's editor panel.
echo "== scriptide: running, compiling and debugging a button's script =="
$WINERUN scriptide_demo.exe
echo "   picture of the paused debugger: $BUILD/bin/scriptide_debugger.png"
echo "   picture of the script editor pane: $BUILD/bin/scriptide_editor.png"
