# The web retriever: a page fetched from a loopback server, cut into HTML markers, repaired and built into styled elements.
# The programs write the Windows code page; the terminal reads UTF-8.
echo "== webnav: retrieving a page over HTTP/1.0 and preparing it for conversion =="
$WINERUN webnav_demo.exe | iconv -f CP1252 -t UTF-8
echo
echo "== webnav: a stub document of the web database filled when it is opened =="
$WINERUN webnav_stub_demo.exe | iconv -f CP1252 -t UTF-8
