# The property panel (uikit): a host application registers through the panel
# protocol, the panel reads the host's compiled page list and opens a page from
# its compiled description, asks the host for the controls' values, and tells it
# when the user changes one; pages the host hands over run their behaviours and
# show pop lists and a colour picker, and an object page opens in a pop-up that
# a choice closes. PNG pictures of the panel, an open pop list, the open colour
# picker, the open popper and the pop-up page are saved in
# uikit-pictures beside the program (the demo says where).
echo "== uikit: a host and its property panel =="
$WINERUN paneldemo.exe
