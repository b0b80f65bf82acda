# The toolkit (uikit): its panel object starts against the support library stand-in,
# then a view tree is shown in a native window, painted, clicked and scrolled.
echo "== uikit: views in a native window =="
$WINERUN uikitdemo.exe
