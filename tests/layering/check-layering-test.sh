#!/bin/sh
# The layering check on a small tree: it passes a tree whose includes follow
# the layers and names file, line and reason for each include against them.
set -eu
check=${1:?usage: check-layering-test.sh PATH/TO/check-layering.sh}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cd "$tree"
mkdir -p src/platform src/net src/bot src/client src/ui/main src/headless src/app tools/chat-server

printf '#pragma once\n' >src/platform/Paths.h
printf '#include "platform/Paths.h"\n#include <sys/socket.h>\n' >src/net/Socket.cpp
printf '#include "client/ChatForm.h"\n#include "net/Socket.h"\n' >src/headless/Run.cpp
printf '#include "client/ChatForm.h"\n#include <QWidget>\n' >src/ui/main/Window.cpp
printf '#include "ui/main/Window.h"\n#include "headless/Run.h"\n#include <QApplication>\n' >src/app/main.cpp
printf '#pragma once\n' >tools/chat-server/Text.h
printf '#include "Text.h"\n#include "platform/Paths.h"\n' >tools/chat-server/main.cpp
printf '#pragma once\n' >src/client/ChatForm.h

sh "$check" "$tree" >out.txt 2>&1 || { echo "a clean tree failed:"; cat out.txt; exit 1; }

# Now one include against the rules in each kind of place.
printf '// the engine\n#include "bot/BotEngine.h"\n#include "client/ChatForm.h"\n' >src/bot/BotEngine.cpp
printf '#include <QString>\n' >src/net/Text.cpp
printf '#include "platform/Paths.h"\n#include "ui/main/Window.h"\n' >src/headless/View.cpp
printf '#include "bot/ChatDefs.h"\n' >tools/chat-server/World.cpp
printf '#include "Missing.h"\n' >src/client/Local.cpp
printf '#include "gadgets/Thing.h"\n' >src/client/Other.cpp

if sh "$check" "$tree" >out.txt 2>&1; then
  echo "the check passed a tree with bad includes:"; cat out.txt; exit 1
fi
cat >want.txt <<'WANT'
src/bot/BotEngine.cpp:3: bot may not include "client/ChatForm.h" (bot builds on: platform net protocol bot)
src/client/Local.cpp:1: "Missing.h" is no file of src/client (name another layer by its folder: "platform/...")
src/client/Other.cpp:1: "gadgets/Thing.h" is in no layer
src/headless/View.cpp:2: headless may not include "ui/main/Window.h" (headless builds on: platform net protocol bot client headless)
src/net/Text.cpp:1: net may not include the Qt header <QString> (only src/ui and src/app use Qt)
tools/chat-server/World.cpp:1: tools/chat-server may not include "bot/ChatDefs.h" (tools/chat-server builds on: platform)
WANT
if ! diff -u want.txt out.txt; then
  echo "the check's report differs (above)"; exit 1
fi
echo "check-layering: clean tree passes, six bad includes named"
