# The toolkit's control interface (uikit): a script dialog connects, builds a
# panel with a control of every kind the interface makes (texts, edit, tabs,
# buttons, a group with its own controls, list box, combo box, pop button, grid,
# palette, custom control, sample, outline, colour picker, popper, an editable
# combo box), fills and reads them,
# chooses a tab, clicks the button and moves through a list by key; what its
# handlers hear from the toolkit is printed, and a picture of the dialog is saved
# as a PNG.
echo "== uikit: a script dialog through the control interface =="
$WINERUN dialogdemo.exe
