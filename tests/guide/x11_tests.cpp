// The guide as a real program on a private X server (Xvfb, started per test with -displayfd so
// that parallel tests never share a display): what the window system sees of the welcome box and
// of the window, read through Xlib, the keyboard through XTest, and what a screen reader reads
// through AT-SPI on a private session bus. No window manager runs, so the hints the guide gives
// the window manager are read as properties.
#include "process.h"
#include "welcome.h"

// GoogleTest before Xlib, whose macros (None, Bool, Status) would break its declarations.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Generous: the sanitized build starts several times slower.
constexpr auto PATIENCE = 20s;

const std::string WELCOME_TITLE = welcomeTitle(QStringLiteral("www.morva.example")).toStdString();
const std::string WINDOW_TITLE = "Morva-Talindos 0.01 Alpha (www.morva.example)";

// Windows come and go while the tests look at them; a request about one that is gone fails
// harmlessly instead of ending the test program, as Xlib's default handler would.
int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

// Polls `done` every 10 ms until it holds or `timeout` passes.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

struct TopWindow {
    Window id;
    std::string title;
};

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        startDisplay();
        if (!HasFatalFailure())
            startProgram({});
    }

    void startDisplay()
    {
        const Announced xvfb = spawnAnnouncing(
            {MORVA_XVFB, "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"}, {}, PATIENCE);
        server = xvfb.process;
        const std::string &number = xvfb.line;
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        displayName = ":" + number;
        XSetErrorHandler(ignoreXErrors);
        display = XOpenDisplay(displayName.c_str());
        ASSERT_NE(display, nullptr);
        root = DefaultRootWindow(display);
        // Every map and unmap of a top-level window, in order, from before the program starts.
        XSelectInput(display, root, SubstructureNotifyMask);
        XSync(display, False);
    }

    // Starts the guide on the private display; `environment` adds to or overrides its variables.
    void startProgram(const std::vector<std::string> &environment)
    {
        std::vector<std::string> variables = {"DISPLAY=" + displayName, "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=",
                                              "XAUTHORITY="};
        variables.insert(variables.end(), environment.begin(), environment.end());
        program = spawnProcess({MORVA_PROGRAM}, variables, false);
        ASSERT_GT(program.pid, 0);
    }

    void TearDown() override
    {
        killProcess(program.pid);
        program.pid = -1;
        if (display)
            XCloseDisplay(display);
        display = nullptr;
        terminate(server);
    }

    // Ends a helper politely, then by force; its process id is forgotten so that it is never
    // signalled again once another process may hold it.
    static void terminate(Spawned &helper)
    {
        if (helper.pid <= 0)
            return;
        kill(helper.pid, SIGTERM);
        if (!waitForExit(helper.pid, 5s))
            killProcess(helper.pid);
        helper.pid = -1;
        if (helper.output != -1)
            close(helper.output);
        helper.output = -1;
    }

    std::string stringProperty(Window window, const char *name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        std::string value;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 16, False,
                               AnyPropertyType, &type, &format, &count, &after, &data)
                == Success
            && data && format == 8)
            value.assign(reinterpret_cast<char *>(data), count);
        if (data)
            XFree(data);
        return value;
    }

    std::vector<long> cardinalProperty(Window window, const char *name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        std::vector<long> value;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False,
                               AnyPropertyType, &type, &format, &count, &after, &data)
                == Success
            && data && format == 32) {
            const long *longs = reinterpret_cast<const long *>(data);
            value.assign(longs, longs + count);
        }
        if (data)
            XFree(data);
        return value;
    }

    // The children of the root window that are mapped and viewable, with their titles.
    std::vector<TopWindow> viewableTopWindows()
    {
        std::vector<TopWindow> found;
        Window rootReturn = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
            return found;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
                && !attributes.override_redirect)
                found.push_back({children[i], stringProperty(children[i], "_NET_WM_NAME")});
        }
        if (children)
            XFree(children);
        return found;
    }

    std::optional<TopWindow> waitForOnlyWindow(const std::string &title)
    {
        std::optional<TopWindow> result;
        waitUntil(
            [&] {
                const std::vector<TopWindow> windows = viewableTopWindows();
                if (windows.size() == 1 && windows[0].title == title)
                    result = windows[0];
                return result.has_value();
            },
            PATIENCE);
        return result;
    }

    // The maps ('+') and unmaps ('-') of top-level windows seen so far, e.g. "+box -box +window".
    std::string mapHistory(const std::map<Window, std::string> &names)
    {
        XSync(display, False);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // A client withdrawing its window also sends a synthetic unmap to the root; the
            // server's own event is enough.
            if (event.xany.send_event)
                continue;
            if (event.type == MapNotify && !event.xmap.override_redirect)
                history.emplace_back('+', event.xmap.window);
            else if (event.type == UnmapNotify)
                history.emplace_back('-', event.xunmap.window);
        }
        std::string text;
        for (const auto &[sign, window] : history) {
            const auto name = names.find(window);
            text += (text.empty() ? "" : " ") + std::string(1, sign) + (name == names.end() ? "other" : name->second);
        }
        return text;
    }

    // Presses and releases one key, with Shift held down when asked.
    void tap(KeySym key, bool shift = false)
    {
        const KeyCode code = XKeysymToKeycode(display, key);
        const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
        if (shift)
            XTestFakeKeyEvent(display, shiftCode, True, 0);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        if (shift)
            XTestFakeKeyEvent(display, shiftCode, False, 0);
        XFlush(display);
    }

    void pressEnter()
    {
        tap(XK_Return);
    }

    bool hasFocus(Window window)
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus == window;
    }

    bool isViewable(Window window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
    }

    // Dismisses the box with Enter once it holds the keyboard focus. A key pressed while the
    // program is still busy mapping the box can be lost, so Enter is pressed again, a few times at
    // most, while the box stays up.
    bool dismissWithEnter(Window box)
    {
        if (!waitUntil([&] { return hasFocus(box); }, PATIENCE))
            return false;
        for (int attempt = 0; attempt < 5; ++attempt) {
            pressEnter();
            if (waitUntil([&] { return !isViewable(box); }, 3s))
                return true;
        }
        return false;
    }

    // Runs the program up to its window: waits for the box, dismisses it with Enter, waits for the
    // window to be the only one on the screen.
    std::optional<TopWindow> mainWindow()
    {
        const std::optional<TopWindow> box = waitForOnlyWindow(WELCOME_TITLE);
        if (!box || !dismissWithEnter(box->id))
            return std::nullopt;
        return waitForOnlyWindow(WINDOW_TITLE);
    }

    std::vector<std::pair<char, Window>> history;
    Spawned server;
    Spawned program;
    std::string displayName;
    Display *display = nullptr;
    Window root = 0;
};

TEST_F(RealWindow, WelcomeBoxIsMappedFirstAndAlone)
{
    const std::optional<TopWindow> box = waitForOnlyWindow(WELCOME_TITLE);
    ASSERT_TRUE(box) << "no welcome box alone on the screen";
    // The window must not join it while the box is up.
    std::this_thread::sleep_for(500ms);
    const std::vector<TopWindow> windows = viewableTopWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, WELCOME_TITLE);
    EXPECT_EQ(mapHistory({{box->id, "box"}}), "+box") << "nothing else was mapped before or with the box";
}

TEST_F(RealWindow, BoxIsGoneBeforeTheWindowMaps)
{
    const std::optional<TopWindow> box = waitForOnlyWindow(WELCOME_TITLE);
    ASSERT_TRUE(box);
    ASSERT_TRUE(dismissWithEnter(box->id));
    const std::optional<TopWindow> window = waitForOnlyWindow(WINDOW_TITLE);
    ASSERT_TRUE(window);
    EXPECT_EQ(mapHistory({{box->id, "box"}, {window->id, "window"}}), "+box -box +window");
}

TEST_F(RealWindow, EnterDismissesTheBoxAndTheWindowMapsAtItsPlaceAndSize)
{
    const std::optional<TopWindow> window = mainWindow();
    ASSERT_TRUE(window) << "the window did not replace the box after Enter";

    Window child = 0;
    int x = 0;
    int y = 0;
    ASSERT_TRUE(XTranslateCoordinates(display, window->id, root, 0, 0, &x, &y, &child));
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window->id, &attributes));
    EXPECT_EQ(x, 195);
    EXPECT_EQ(y, 235);
    EXPECT_EQ(attributes.width, 313);
    EXPECT_EQ(attributes.height, 324);

    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display, window->id, &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    ASSERT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.min_width, 313);
    EXPECT_EQ(hints.min_height, 324);
    EXPECT_EQ(hints.max_width, 313);
    EXPECT_EQ(hints.max_height, 324);
    EXPECT_TRUE(hints.flags & (USPosition | PPosition)) << "the window manager is told to keep the place";
}

TEST_F(RealWindow, WindowOffersNeitherMaximiseNorMinimise)
{
    const std::optional<TopWindow> window = mainWindow();
    ASSERT_TRUE(window);
    // _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
    constexpr long HINTS_FUNCTIONS = 1;
    constexpr long HINTS_DECORATIONS = 2;
    constexpr long FUNC_ALL = 1;
    constexpr long FUNC_MINIMIZE = 8;
    constexpr long FUNC_MAXIMIZE = 16;
    constexpr long FUNC_CLOSE = 32;
    constexpr long DECOR_ALL = 1;
    constexpr long DECOR_MINIMIZE = 32;
    constexpr long DECOR_MAXIMIZE = 64;
    const std::vector<long> motif = cardinalProperty(window->id, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    // With the ALL bit set, the other bits name what is taken away.
    const auto offers = [](long set, long all, long bit) { return (set & all) ? !(set & bit) : bool(set & bit); };
    ASSERT_TRUE(motif[0] & HINTS_FUNCTIONS);
    EXPECT_FALSE(offers(motif[1], FUNC_ALL, FUNC_MAXIMIZE));
    EXPECT_FALSE(offers(motif[1], FUNC_ALL, FUNC_MINIMIZE));
    EXPECT_TRUE(offers(motif[1], FUNC_ALL, FUNC_CLOSE));
    if (motif[0] & HINTS_DECORATIONS) {
        EXPECT_FALSE(offers(motif[2], DECOR_ALL, DECOR_MAXIMIZE));
        EXPECT_FALSE(offers(motif[2], DECOR_ALL, DECOR_MINIMIZE));
    }
}

TEST_F(RealWindow, IconCarriesSixteenAndThirtyTwoPixelImages)
{
    const std::optional<TopWindow> window = mainWindow();
    ASSERT_TRUE(window);
    const std::vector<long> icon = cardinalProperty(window->id, "_NET_WM_ICON");
    std::vector<std::pair<long, long>> sizes;
    bool cornerTransparent = true;
    for (std::size_t at = 0; at + 2 <= icon.size();) {
        const long width = icon[at];
        const long height = icon[at + 1];
        ASSERT_GT(width, 0);
        ASSERT_LE(at + 2 + static_cast<std::size_t>(width * height), icon.size());
        sizes.emplace_back(width, height);
        cornerTransparent = cornerTransparent && ((icon[at + 2] >> 24) & 0xFF) == 0;
        at += 2 + static_cast<std::size_t>(width * height);
    }
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair<long, long>(16, 16)), sizes.end());
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair<long, long>(32, 32)), sizes.end());
    EXPECT_TRUE(cornerTransparent) << "the icon's ground is transparent";
}

TEST_F(RealWindow, ScreenshotShowsBlackGroundAndTheDarkBlueStrip)
{
    const std::optional<TopWindow> window = mainWindow();
    ASSERT_TRUE(window);
    // Painting follows mapping; wait until the strip shows.
    const auto pixel = [&](int x, int y) {
        XImage *image = XGetImage(display, window->id, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return ~0ul;
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    };
    EXPECT_TRUE(waitUntil([&] { return pixel(302, 310) == 0x0000C0; }, PATIENCE)) << std::hex << pixel(302, 310);
    EXPECT_EQ(pixel(9, 305), 0x0000C0ul) << "left end of the strip";
    EXPECT_EQ(pixel(4, 310), 0x000000ul) << "left of the strip";
    EXPECT_EQ(pixel(150, 320), 0x000000ul) << "below the strip";
    EXPECT_EQ(pixel(309, 100), 0x000000ul) << "right margin";
    EXPECT_EQ(pixel(2, 2), 0x000000ul) << "top-left corner";
    EXPECT_EQ(pixel(150, 156), 0x000000ul) << "between the frames";
}

TEST_F(RealWindow, CloseRequestEndsTheProgramAtOnceWithStatusZero)
{
    const std::optional<TopWindow> window = mainWindow();
    ASSERT_TRUE(window);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window->id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window->id, False, NoEventMask, &event);
    XFlush(display);

    const std::optional<int> status = waitForExit(program.pid, 10s);
    ASSERT_TRUE(status) << "still running after the close request";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// ---- What a screen reader reads

// One object of the accessible tree, as atspi_tree.py prints it.
struct AccessibleNode {
    int depth = 0;
    std::string role;
    std::string name;
    std::set<std::string> states;
    std::vector<std::string> labelledBy;
    std::optional<std::string> text; // only for objects with a text interface
    int caret = -1;
    std::string selections; // "start-end", comma-separated
};

std::string unescaped(const std::string &field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char next = field[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
}

std::vector<std::string> splitOn(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The tree from the script's output; lines that are not tree lines (warnings) are left out.
std::vector<AccessibleNode> parseTree(const std::string &output)
{
    std::vector<AccessibleNode> tree;
    for (const std::string &line : splitOn(output, '\n')) {
        const std::vector<std::string> fields = splitOn(line, '\t');
        if (fields.size() != 8 || fields[0].empty() || fields[0].find_first_not_of("0123456789") != std::string::npos)
            continue;
        AccessibleNode node;
        node.depth = std::stoi(fields[0]);
        node.role = fields[1];
        node.name = unescaped(fields[2]);
        for (const std::string &state : splitOn(fields[3], ','))
            if (!state.empty())
                node.states.insert(state);
        for (const std::string &label : splitOn(fields[4], ','))
            if (!label.empty())
                node.labelledBy.push_back(unescaped(label));
        if (!fields[5].empty())
            node.text = unescaped(fields[5].substr(1));
        if (!fields[6].empty())
            node.caret = std::stoi(fields[6]);
        node.selections = fields[7];
        tree.push_back(node);
    }
    return tree;
}

const AccessibleNode *findNode(const std::vector<AccessibleNode> &tree, const std::string &role, const std::string &name)
{
    const auto found = std::find_if(tree.begin(), tree.end(),
                                    [&](const AccessibleNode &node) { return node.role == role && node.name == name; });
    return found == tree.end() ? nullptr : &*found;
}

// The first child of tree[parent] with the role, or nullptr.
const AccessibleNode *childWithRole(const std::vector<AccessibleNode> &tree, const AccessibleNode *parent,
                                    const std::string &role)
{
    if (!parent)
        return nullptr;
    for (auto at = tree.begin() + (parent - tree.data()) + 1; at != tree.end() && at->depth > parent->depth; ++at) {
        if (at->depth == parent->depth + 1 && at->role == role)
            return &*at;
    }
    return nullptr;
}

// The role of what a screen reader announces as focused: the outermost object in the focused
// state, since a control's inner parts share its focus. "nothing" when none is.
std::string focusedRole(const std::vector<AccessibleNode> &tree)
{
    for (const AccessibleNode &node : tree) {
        if (node.states.count("focused"))
            return node.role;
    }
    return "nothing";
}

// The selector's text field: the text child of the one combo box.
const AccessibleNode *selectorField(const std::vector<AccessibleNode> &tree)
{
    const auto box = std::find_if(tree.begin(), tree.end(), [](const AccessibleNode &node) { return node.role == "combo box"; });
    return box == tree.end() ? nullptr : childWithRole(tree, &*box, "text");
}

// The guide with what a screen reader needs beside it: a private session bus, the AT-SPI bus
// launcher, which starts the accessibility bus, and the registry on that bus. The program runs
// with Qt's accessibility bridge on. No window manager runs, so the test gives the window the
// input focus once it is mapped, as a window manager gives it to a window that opens.
class ScreenReader : public RealWindow {
protected:
    void SetUp() override
    {
        if (*MORVA_ATSPI_MISSING)
            GTEST_SKIP() << "no AT-SPI set-up: " << MORVA_ATSPI_MISSING;
        // The bus launcher starts the accessibility bus itself; its orphans come to this
        // process, which ends them too.
        adoptOrphans();
        startDisplay();
        if (HasFatalFailure())
            return;
        startAccessibility();
        if (HasFatalFailure())
            return;
        startProgram({"DBUS_SESSION_BUS_ADDRESS=" + sessionBus, "AT_SPI_BUS_ADDRESS=",
                      "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"});
    }

    void TearDown() override
    {
        killProcess(program.pid);
        program.pid = -1;
        terminate(registry);
        terminate(launcher);
        terminate(bus);
        RealWindow::TearDown();
        endOrphans(5s);
    }

    void startAccessibility()
    {
        const Announced daemon = spawnAnnouncing(
            {MORVA_DBUS_DAEMON, "--config-file=" MORVA_SESSION_BUS_CONFIG, "--nofork", "--print-address=3"}, {}, PATIENCE);
        bus = daemon.process;
        sessionBus = daemon.line;
        ASSERT_FALSE(sessionBus.empty()) << "the session bus did not start";

        launcher = spawnProcess({MORVA_ATSPI_BUS_LAUNCHER}, helperEnvironment(), false);
        ASSERT_GT(launcher.pid, 0);
        std::string accessibilityBus;
        ASSERT_TRUE(waitUntil(
            [&] {
                const RunResult reply = runProcess({MORVA_DBUS_SEND, "--bus=" + sessionBus, "--print-reply=literal",
                                                    "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                                                   {}, 5s);
                if (reply.status && WIFEXITED(*reply.status) && WEXITSTATUS(*reply.status) == 0) {
                    accessibilityBus = reply.output.substr(reply.output.find_first_not_of(" \t"));
                    accessibilityBus.erase(accessibilityBus.find_last_not_of(" \t\n") + 1);
                }
                return !accessibilityBus.empty();
            },
            PATIENCE))
            << "the AT-SPI bus launcher did not answer";

        registry = spawnProcess({MORVA_ATSPI_REGISTRYD}, helperEnvironment(), false);
        ASSERT_GT(registry.pid, 0);
        ASSERT_TRUE(waitUntil(
            [&] {
                const RunResult reply = runProcess({MORVA_DBUS_SEND, "--bus=" + accessibilityBus, "--print-reply=literal",
                                                    "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.atspi.Registry"},
                                                   {}, 5s);
                return reply.output.find("true") != std::string::npos;
            },
            PATIENCE))
            << "the AT-SPI registry did not come onto the accessibility bus";
    }

    std::vector<std::string> helperEnvironment() const
    {
        return {"DISPLAY=" + displayName, "DBUS_SESSION_BUS_ADDRESS=" + sessionBus, "AT_SPI_BUS_ADDRESS="};
    }

    // The guide's accessible tree as the registry gives it now; empty while it is not there.
    std::vector<AccessibleNode> tree()
    {
        const RunResult run = runProcess({MORVA_PYTHON3, MORVA_ATSPI_TREE, "morva-talindos"}, helperEnvironment(), PATIENCE);
        lastOutput = run.output;
        return parseTree(run.output);
    }

    // Reads the tree until `holds` is true of it or PATIENCE passes; returns the last one read.
    std::vector<AccessibleNode> treeWhen(const std::function<bool(const std::vector<AccessibleNode> &)> &holds)
    {
        std::vector<AccessibleNode> last;
        waitUntil(
            [&] {
                last = tree();
                return holds(last);
            },
            PATIENCE);
        return last;
    }

    std::vector<AccessibleNode> treeWithFocusOn(const std::string &role)
    {
        return treeWhen([&](const std::vector<AccessibleNode> &t) { return focusedRole(t) == role; });
    }

    // The window, shown after the box, with the input focus.
    std::optional<TopWindow> focusedMainWindow()
    {
        std::optional<TopWindow> window = mainWindow();
        if (window) {
            XSetInputFocus(display, window->id, RevertToParent, CurrentTime);
            XFlush(display);
        }
        return window;
    }

    Spawned bus;
    Spawned launcher;
    Spawned registry;
    std::string sessionBus;
    std::string lastOutput;
};

// The roles of the two controls that take the focus.
const std::string SELECTOR = "combo box";
const std::string DESCRIPTION = "text";

TEST_F(ScreenReader, TreeHasTheWindowAsAFrameWithItsControlsNamedAndTheSelectorLabelled)
{
    ASSERT_TRUE(focusedMainWindow());
    const std::vector<AccessibleNode> t = treeWhen([](const std::vector<AccessibleNode> &t) {
        return std::any_of(t.begin(), t.end(), [](const AccessibleNode &node) { return node.name == WINDOW_TITLE; });
    });
    ASSERT_FALSE(t.empty()) << lastOutput;

    // The outline of what the guide made; the text box's own viewport and scroll bars, deeper
    // down, are Qt's.
    std::string outline;
    for (const AccessibleNode &node : t) {
        if (node.depth <= 3 || (node.role != "filler" && node.role != "scroll bar"))
            outline += std::to_string(node.depth) + " " + node.role + " " + node.name + "\n";
    }
    EXPECT_EQ(outline, "0 application morva-talindos\n"
                       "1 frame " + WINDOW_TITLE + "\n"
                       "2 panel Descripcion\n"
                       "3 text Descripcion\n"
                       "2 panel Substancia\n"
                       "3 combo box Substancia\n"
                       "4 list \n"
                       "4 text \n"
                       "3 label Precio:\n"
                       "3 label Substancia(s) activa(s):\n"
                       "3 label Status legal:\n"
                       "3 label Categoria:\n"
                       "3 label Substancia:\n"
                       "2 label   Patrocina: www.morva.example               Equipo Morva\n");

    const auto box = std::find_if(t.begin(), t.end(), [](const AccessibleNode &node) { return node.role == "combo box"; });
    ASSERT_NE(box, t.end());
    const AccessibleNode *selector = &*box;
    EXPECT_EQ(selector->name, "Substancia") << "named for what it is for, not after its text";
    // The caption beside it, not only the frame around it, which screen readers pass over.
    std::string labels;
    for (const std::string &label : selector->labelledBy)
        labels += "[" + label + "]";
    EXPECT_NE(labels.find("[Substancia:]"), std::string::npos) << labels;
    EXPECT_TRUE(selector->states.count("editable"));
    const AccessibleNode *field = childWithRole(t, selector, "text");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text, "selecciona una substancia");

    const AccessibleNode *description = findNode(t, "text", "Descripcion");
    ASSERT_TRUE(description);
    EXPECT_EQ(description->text, "descripcion");
}

TEST_F(ScreenReader, FocusIsInTheSelectorAfterTheBoxAndTabAndShiftTabMoveItBetweenTheTwo)
{
    ASSERT_TRUE(focusedMainWindow());
    EXPECT_EQ(focusedRole(treeWithFocusOn(SELECTOR)), SELECTOR) << lastOutput;
    tap(XK_Tab);
    EXPECT_EQ(focusedRole(treeWithFocusOn(DESCRIPTION)), DESCRIPTION) << lastOutput;
    tap(XK_Tab, true);
    EXPECT_EQ(focusedRole(treeWithFocusOn(SELECTOR)), SELECTOR) << lastOutput;
}

TEST_F(ScreenReader, TypingAtTheSelectorsFirstFocusReplacesItsText)
{
    ASSERT_TRUE(focusedMainWindow());
    const std::vector<AccessibleNode> before = treeWithFocusOn(SELECTOR);
    const AccessibleNode *field = selectorField(before);
    ASSERT_TRUE(field) << lastOutput;
    EXPECT_EQ(field->selections, "0-25") << "the whole text is selected when the window opens";

    for (const KeySym key : {XK_x, XK_y, XK_z})
        tap(key);
    const auto typed = [](const std::vector<AccessibleNode> &t) {
        const AccessibleNode *f = selectorField(t);
        return f && f->text && f->text->find("xyz") != std::string::npos;
    };
    const std::vector<AccessibleNode> after = treeWhen(typed);
    field = selectorField(after);
    ASSERT_TRUE(field) << lastOutput;
    EXPECT_EQ(field->text, "xyz");
}

TEST_F(ScreenReader, DescriptionIsReadFromItsStart)
{
    ASSERT_TRUE(focusedMainWindow());
    const std::vector<AccessibleNode> t = treeWithFocusOn(SELECTOR);
    const AccessibleNode *description = findNode(t, "text", "Descripcion");
    ASSERT_TRUE(description) << lastOutput;
    EXPECT_EQ(description->caret, 0);
}

struct NoDisplayCase {
    const char *name;
    std::string display; // empty: DISPLAY unset
};

void PrintTo(const NoDisplayCase &c, std::ostream *os)
{
    *os << c.name;
}

const NoDisplayCase NO_DISPLAY_CASES[] = {
    {"unset", ""},
    {"no_server_there", ":4711"},
    {"malformed", "not a display"},
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, ProgramSaysSoInOneLineAndExitsWithFailureWithoutAborting)
{
    const RunResult run = runProcess(
        {MORVA_PROGRAM}, {"DISPLAY=" + GetParam().display, "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb", "XAUTHORITY="},
        PATIENCE);
    ASSERT_TRUE(run.status) << "did not end";
    ASSERT_TRUE(WIFEXITED(*run.status)) << "ended by signal " << WTERMSIG(*run.status) << ": " << run.output;
    EXPECT_EQ(WEXITSTATUS(*run.status), 1);
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ(run.output.rfind("morva-talindos: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("pantalla"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplay, ::testing::ValuesIn(NO_DISPLAY_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
