# The toolkit's controls (uikit): buttons, a check box, a radio group, an edit
# field for a number and a tab strip in a native window, used through posted mouse
# and key messages; each change the controls report to their client is printed.
echo "== uikit: controls used by a simulated user =="
$WINERUN controlsdemo.exe
