#!/usr/bin/env python3
"""Fails when a file includes a header of a layer above its own.

The build already refuses most of these (each layer's library sees only the
layers below it); this also catches what it cannot: includes by a relative
path, and tests of a layer reaching above the layer they test. The table is
the one in cmake/Layers.cmake.
"""
import os
import re
import sys

# Each layer and the layers it may include, besides itself.
BELOW = {
    "ground": [],
    "processor/engine": [],
    "platform": ["ground"],
    "settings": ["platform", "ground"],
    "toolkit": ["settings", "platform", "ground", "resources"],
    "presets": ["settings", "platform", "ground"],
    "processor/tavric": ["processor/engine", "settings", "platform", "ground"],
    "processor": ["processor/tavric", "processor/engine", "settings", "platform", "ground"],
    "browser": ["presets", "toolkit", "settings", "platform", "ground", "resources"],
    "editor": ["processor", "processor/tavric", "processor/engine", "browser", "presets", "toolkit",
               "settings", "platform", "ground", "resources"],
}
TOP = "top"  # formats, host-level tests, fuzz targets, benchmarks: anything below

# Generated headers, by the layer they belong to.
GENERATED = {"PluginIdentity.h": "ground", "KelvaneResources.h": "resources", "NoticeServer.h": "settings"}

# Tests of one layer, by folder.
TEST_LAYERS = {
    "tests/ground": "ground",
    "tests/settings": "settings",
    "tests/toolkit": "toolkit",
    "tests/editor": "editor",
    "tests/browser": "browser",
    "tests/presets": "presets",
    "tests/processor/engine": "processor/engine",
    "tests/processor/tavric": "processor/tavric",
    "tests/processor": "processor",
    "tests/reference": "processor/engine",
}

# Neighbours (neither above nor below) a layer's tests may also use as
# fixtures, the way the editor will join them.
TEST_NEIGHBOURS = {
    "toolkit": ["processor/tavric", "presets"],   # widgets driven by the framework's parameters, preset names
    "presets": ["toolkit"],                       # the drop-down listing preset folders
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of_source(path):
    """The layer of a file below source/, or None."""
    if not path.startswith("source/"):
        return None
    rest = path[len("source/"):]
    for layer in sorted(BELOW, key=len, reverse=True):
        if rest == layer or rest.startswith(layer + "/"):
            return layer
    return None


def layer_of_file(path):
    layer = layer_of_source(path)
    if layer is not None:
        return layer
    for folder in sorted(TEST_LAYERS, key=len, reverse=True):
        if path.startswith(folder + "/"):
            return TEST_LAYERS[folder]
    return TOP


def may_include(layer, target, is_test):
    if target == layer or layer == TOP or target in BELOW.get(layer, []):
        return True
    return is_test and target in TEST_NEIGHBOURS.get(layer, [])


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    os.chdir(root)
    wrong = []

    for top in ("source", "formats", "tests", "bench"):
        for folder, _, names in os.walk(top):
            for name in names:
                if not name.endswith((".h", ".cpp", ".in")):
                    continue
                path = os.path.join(folder, name)
                layer = layer_of_file(path)
                is_test = path.startswith(("tests/", "bench/"))

                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()

                for included in INCLUDE.findall(text):
                    beside = os.path.normpath(os.path.join(folder, included))

                    if os.path.exists(beside):
                        # Found from the file's own folder (or a relative path).
                        target = layer_of_source(beside)
                        if target is None:
                            continue
                    elif included in GENERATED:
                        target = GENERATED[included]
                    else:
                        target = layer_of_source(os.path.normpath(os.path.join("source", included)))
                        if target is None:
                            continue

                    if not may_include(layer, target, is_test):
                        wrong.append(f"{path}: includes \"{included}\" ({target}) from {layer}")

    for line in wrong:
        print(line, flush=True)

    if wrong:
        print(f"{len(wrong)} includes run upward; the layers are listed in cmake/Layers.cmake", file=sys.stderr)
        return 1

    return 0


if __name__ == "__main__":
    sys.exit(main())
