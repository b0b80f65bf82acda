# The toolkit's control interface (uikit): a script dialog connects, builds a
# panel with a caption, an edit field, a tab strip and a button, fills a sorted
# list, reads and writes the field, chooses a tab and clicks the button; what its
# handlers hear from the toolkit is printed.
echo "== uikit: a script dialog through the control interface =="
$WINERUN dialogdemo.exe
