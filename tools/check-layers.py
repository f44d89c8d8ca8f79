#!/usr/bin/env python3
"""Fails when a file includes a header of a layer above its own, or when the
README's layout table no longer agrees with the layer table.

The build already refuses most of these (each layer's library sees only the
layers below it); this also catches what it cannot: includes by a relative
path, and tests of a layer reaching above the layer they test. The table is
cmake/layers.txt, which the build reads too.
"""
import os
import re
import sys

TABLE = "cmake/layers.txt"
README = "README.md"


def read_table(path):
    """The layers, top floor first: {name: (folder, target, [links])}."""
    layers = {}

    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            if len(fields) < 3:
                sys.exit(f"{path}:{number}: a layer needs a folder and a target")
            name, folder, target, links = fields[0], fields[1], fields[2], fields[3:]
            layers[name] = (folder, target, links)

    # Each link names a layer further down, so nothing runs upward.
    names = list(layers)
    for position, (name, (_, _, links)) in enumerate(layers.items()):
        for link in links:
            if link not in names[position + 1:]:
                sys.exit(f"{path}: layer {name} links \"{link}\", which is not a layer listed below it")

    return layers


def layers_below(layers):
    """Each layer and every layer it reaches through its links."""
    below = {}

    def reach(name):
        if name not in below:
            found = []
            for link in layers[name][2]:
                for layer in [link] + reach(link):
                    if layer not in found:
                        found.append(layer)
            below[name] = found
        return below[name]

    for name in layers:
        reach(name)
    return below


LAYERS = read_table(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), TABLE))

# Each layer and the layers it may include, besides itself.
BELOW = layers_below(LAYERS)
# The layers whose folder is below source/, by that folder's path there.
SOURCE_FOLDERS = {folder[len("source/"):]: name for name, (folder, _, _) in LAYERS.items()
                  if folder.startswith("source/")}
TOP = "top"  # formats, host-level tests, fuzz targets, benchmarks: anything below

# Generated headers, by the layer they belong to.
GENERATED = {"PluginIdentity.h": "ground", "KelvaneResources.h": "resources", "NoticeServer.h": "settings"}

# Tests of one layer: tests/<folder> holds the tests of the layer in
# source/<folder>; besides those, by folder:
TEST_LAYERS = {f"tests/{folder}": name for folder, name in SOURCE_FOLDERS.items()}
TEST_LAYERS["harness/reference"] = "engine"   # the engine's scalar model

# Neighbours (neither above nor below) a layer's tests may also use as
# fixtures, the way the editor will join them.
TEST_NEIGHBOURS = {
    "toolkit": ["framework", "presets"],   # widgets driven by the framework's parameters, preset names
    "presets": ["toolkit"],                # the drop-down listing preset folders
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of_source(path):
    """The layer of a file below source/, or None."""
    if not path.startswith("source/"):
        return None
    rest = path[len("source/"):]
    for folder in sorted(SOURCE_FOLDERS, key=len, reverse=True):
        if rest == folder or rest.startswith(folder + "/"):
            return SOURCE_FOLDERS[folder]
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


# A layer's row in the README's layout table:
# | `folder` | name (`target`) | what it holds | links | namespace |
README_ROW = re.compile(r"^`([^`]+)`$"), re.compile(r"^(\S+) \(`([^`]+)`\)$")


def readme_layers(path):
    """The layers as the README's layout table shows them, top floor first."""
    rows = []

    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("|"):
                continue
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if len(cells) != 5:
                continue
            folder, layer = README_ROW[0].match(cells[0]), README_ROW[1].match(cells[1])
            if folder and layer:
                links = [link.strip() for link in cells[3].split(",") if link.strip()]
                rows.append((layer.group(1), folder.group(1), layer.group(2), links))

    return rows


def readme_differences():
    """Where the README's layout table and the layer table disagree."""
    table = [(name, folder, target, links) for name, (folder, target, links) in LAYERS.items()]
    shown = readme_layers(README)

    if shown == table:
        return []

    def text(row):
        name, folder, target, links = row
        return f"{name} ({target}) in {folder}, links: {', '.join(links) or 'none'}"

    differences = [f"{README}: the layout table's layers differ from {TABLE} (same rows, same order):"]
    for row in table:
        if row not in shown:
            differences.append(f"  only {TABLE}: {text(row)}")
    for row in shown:
        if row not in table:
            differences.append(f"  only {README}:        {text(row)}")
    if len(differences) == 1:
        differences.append("  the rows are in another order")
    return differences


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    os.chdir(root)
    wrong = [f"{TABLE}: layer {name}'s folder {folder} does not exist"
             for name, (folder, _, _) in LAYERS.items() if not os.path.isdir(folder)]

    for top in ("source", "formats", "tests", "harness", "bench"):
        for folder, _, names in os.walk(top):
            for name in names:
                if not name.endswith((".h", ".cpp", ".in")):
                    continue
                path = os.path.join(folder, name)
                layer = layer_of_file(path)

                if folder != "source" and path.startswith("source/") and layer_of_source(path) is None:
                    wrong.append(f"{path}: in no layer of {TABLE}")
                    continue
                is_test = path.startswith(("tests/", "harness/", "bench/"))

                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()

                for included in INCLUDE.findall(text):
                    beside = os.path.normpath(os.path.join(folder, included))

                    if os.path.exists(beside) and beside.startswith("tests/") and not path.startswith("tests/"):
                        # What benchmarks share with the tests lives in harness/ (the
                        # build gives them no path into tests/ either).
                        wrong.append(f"{path}: includes \"{included}\" from the tests")
                        continue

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
        print(f"{len(wrong)} includes cross the layers; the layers are listed in {TABLE}", file=sys.stderr)

    differences = readme_differences()
    for line in differences:
        print(line, flush=True)

    return 1 if wrong or differences else 0


if __name__ == "__main__":
    sys.exit(main())
