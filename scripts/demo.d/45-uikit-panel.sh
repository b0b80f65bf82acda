# The property panel (uikit): a host application registers through the panel
# protocol, the panel reads the host's compiled page list and opens a page from
# its compiled description, asks the host for the controls' values, and tells it
# when the user changes one.
echo "== uikit: a host and its property panel =="
$WINERUN paneldemo.exe
