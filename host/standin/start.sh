#!/usr/bin/env bash
# Starts the stand-in game server of this folder. It needs no Java: its
# server.jar is a bash script that plays the game server's part.
cd "$(dirname "$0")" || exit 1
exec bash ./server.jar nogui
