#!/usr/bin/env bash
# Runs the whole suite as scripts/test.sh does, in random order, with stress-ng keeping every core busy beside
# it for at most VYN_LOAD_SECONDS (2400 by default). The tests that needed a second run are named at the end.
exec bash "$(dirname "$0")/test.sh" --loaded
