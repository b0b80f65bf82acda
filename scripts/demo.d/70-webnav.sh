# The web retriever: a page fetched from a loopback server, collected and cut into HTML markers.
echo "== webnav: retrieving a page over HTTP/1.0 and preparing it for conversion =="
$WINERUN webnav_demo.exe
