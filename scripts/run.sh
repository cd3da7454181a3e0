#!/usr/bin/env bash
# Starts the data editor on the bundled example report form when it is built;
# until then it says what exists.
set -euo pipefail
if [ -x build/src/velmora/velmora ]; then
  exec build/src/velmora/velmora examples/report.txt
fi
echo "The data editor is not built yet. Built programs:"
find build -maxdepth 4 -type f -perm -u+x -name 'velmora*' -o -maxdepth 4 -type f -perm -u+x -name 'tarnwick*' | sed 's/^/  /'
