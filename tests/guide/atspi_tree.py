#!/usr/bin/python3
# Prints what a screen reader reads of one application on the AT-SPI bus: one line per accessible
# object, depth first, as tab-separated fields (see FIELDS). The real-window tests run it to look
# at the guide the way assistive technology does.
#
# Usage: atspi_tree.py APPLICATION_NAME
# Exit status 0 with the tree on stdout; 2 when the application is not on the bus, 1 when the
# bindings are missing.
import sys

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as error:
    print(f"atspi_tree: no AT-SPI bindings ({error}); Debian package gir1.2-atspi-2.0", file=sys.stderr)
    sys.exit(1)

# The fields of a line. Texts have backslashes, tabs and line feeds escaped; states and the names
# of the labels are comma-separated; text is "=" and the content for an object with a text
# interface and empty for one without, caret its caret offset and selection "start-end" spans.
FIELDS = "depth role name states labelled-by text caret selection".split()
# States a test may ask about; the rest would only make the lines longer.
STATES = {
    Atspi.StateType.FOCUSED: "focused",
    Atspi.StateType.FOCUSABLE: "focusable",
    Atspi.StateType.EDITABLE: "editable",
    Atspi.StateType.ACTIVE: "active",
    Atspi.StateType.SHOWING: "showing",
}
# Deeper than any real window; a cycle in a broken tree ends here instead of running on.
MAX_DEPTH = 32


def clean(text):
    return (text or "").replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def text_fields(accessible):
    if "Text" not in accessible.get_interfaces():
        return ["", "", ""]
    text = accessible
    count = Atspi.Text.get_character_count(text)
    content = Atspi.Text.get_text(text, 0, count)
    caret = Atspi.Text.get_caret_offset(text)
    selections = []
    for index in range(Atspi.Text.get_n_selections(text)):
        span = Atspi.Text.get_selection(text, index)
        selections.append(f"{span.start_offset}-{span.end_offset}")
    return ["=" + clean(content), str(caret), ",".join(selections)]


def labels(accessible):
    names = []
    for relation in accessible.get_relation_set() or []:
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            for index in range(relation.get_n_targets()):
                names.append(clean(relation.get_target(index).get_name()))
    return ",".join(names)


def show(accessible, depth, out):
    states = accessible.get_state_set()
    fields = [
        str(depth),
        accessible.get_role_name(),
        clean(accessible.get_name()),
        ",".join(name for state, name in STATES.items() if states.contains(state)),
        labels(accessible),
    ] + text_fields(accessible)
    out.append("\t".join(fields))
    if depth >= MAX_DEPTH:
        return
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        if child is not None:
            show(child, depth + 1, out)


def main():
    if len(sys.argv) != 2:
        print("usage: atspi_tree.py APPLICATION_NAME", file=sys.stderr)
        return 2
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_name() == sys.argv[1]:
            out = []
            show(application, 0, out)
            print("\n".join(out))
            return 0
    print(f"atspi_tree: {sys.argv[1]} is not on the accessibility bus", file=sys.stderr)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main())
    except GLib.Error as error:
        # The application may go away or change while it is read; the caller asks again.
        print(f"atspi_tree: {error}", file=sys.stderr)
        sys.exit(2)
