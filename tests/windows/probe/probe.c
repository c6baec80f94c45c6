/* probe: a small Win32 console program that the Wine tests run beside the
 * saver, in the same prefix and virtual desktop, to see what X cannot show:
 * windows by their Win32 class, the texts of a message box, the display mode,
 * and a window of another program taking the activation.
 *
 * Every command prints its findings on standard output, one item a line:
 * the line's kind ("window", "owner", "created", "control", "mode",
 * "foreground", "ready") and its fields, separated by tabs, texts escaped
 * (\\, \n, \r, \t).  It exits with 0 when it found what it was asked for,
 * 1 when it did not (or timed out) and 2 on a usage error.  Only "activate"
 * shows a window of its own; the other commands never take the activation
 * from the saver.  Only "restore" changes the display mode: back to the one
 * the registry holds, after a saver that changed it was ended by force.
 */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define TEXT_CAP 1024

static void PrintEscaped(const char *text)
{
    for (const char *c = text; *c; ++c) {
        switch (*c) {
        case '\\': fputs("\\\\", stdout); break;
        case '\n': fputs("\\n", stdout); break;
        case '\r': fputs("\\r", stdout); break;
        case '\t': fputs("\\t", stdout); break;
        default: putchar(*c); break;
        }
    }
}

/* The base name of the program that runs a process, or "?" when the process
 * cannot be asked (it has ended, or it is not ours to open). */
static void ProcessImageName(DWORD processId, char *name, DWORD size)
{
    char path[MAX_PATH] = "";
    DWORD length = sizeof path;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    const char *base;
    lstrcpynA(name, "?", (int)size);
    if (!process)
        return;
    if (QueryFullProcessImageNameA(process, 0, path, &length)) {
        base = strrchr(path, '\\');
        lstrcpynA(name, base ? base + 1 : path, (int)size);
    }
    CloseHandle(process);
}

/* kind, hwnd, process id, program, visible flag, rectangle, class, title */
static void PrintWindowLine(const char *kind, HWND window)
{
    char className[TEXT_CAP] = "";
    char title[TEXT_CAP] = "";
    char image[MAX_PATH] = "?";
    DWORD processId = 0;
    RECT rect = {0, 0, 0, 0};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, title, sizeof title);
    GetWindowThreadProcessId(window, &processId);
    if (processId)
        ProcessImageName(processId, image, sizeof image);
    GetWindowRect(window, &rect);
    printf("%s\t%08lx\t%lu\t", kind, (unsigned long)(ULONG_PTR)window, (unsigned long)processId);
    PrintEscaped(image);
    printf("\t%d\t%ld,%ld,%ld,%ld\t", IsWindowVisible(window) ? 1 : 0,
           rect.left, rect.top, rect.right, rect.bottom);
    PrintEscaped(className);
    putchar('\t');
    PrintEscaped(title);
    putchar('\n');
}

/* "-" stands for "any" in the class and title arguments. */
static const char *AnyOr(const char *argument)
{
    return strcmp(argument, "-") == 0 ? NULL : argument;
}

static BOOL CALLBACK PrintEach(HWND window, LPARAM unused)
{
    (void)unused;
    PrintWindowLine("window", window);
    return TRUE;
}

static int ListWindows(void)
{
    EnumWindows(PrintEach, 0);
    fflush(stdout);
    return 0;
}

/* Polls FindWindowA, which sees top-level windows of every process in the
 * desktop, until the window is there (wantPresent) or gone. */
static int WaitWindow(const char *className, const char *title, DWORD timeoutMs, BOOL wantPresent)
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowA(className, title);
        if (wantPresent && window) {
            PrintWindowLine("window", window);
            fflush(stdout);
            return 0;
        }
        if (!wantPresent && !window)
            return 0;
        if (GetTickCount() - start >= timeoutMs)
            return 1;
        Sleep(20);
    }
}

/* control, id, class, style, visible flag, icon flag, text.  The icon flag
 * tells whether a static control shows an icon: a box made without an icon
 * style may still have an empty icon control. */
static BOOL CALLBACK PrintChild(HWND child, LPARAM unused)
{
    char className[TEXT_CAP] = "";
    char text[TEXT_CAP] = "";
    int hasIcon;
    (void)unused;
    GetClassNameA(child, className, sizeof className);
    GetWindowTextA(child, text, sizeof text);
    hasIcon = lstrcmpiA(className, "Static") == 0 && SendMessageA(child, STM_GETICON, 0, 0) != 0;
    printf("control\t%d\t", GetDlgCtrlID(child));
    PrintEscaped(className);
    printf("\t%08lx\t%d\t%d\t", (unsigned long)GetWindowLongA(child, GWL_STYLE), IsWindowVisible(child) ? 1 : 0,
           hasIcon);
    PrintEscaped(text);
    putchar('\n');
    return TRUE;
}

/* A message box is a dialog of class "#32770" whose title is the caption; its
 * text and buttons are child controls. */
static HWND WaitDialog(const char *caption, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND dialog = FindWindowA("#32770", caption);
        if (dialog && IsWindowVisible(dialog))
            return dialog;
        if (GetTickCount() - start >= timeoutMs)
            return NULL;
        Sleep(20);
    }
}

static int ShowDialog(const char *caption, DWORD timeoutMs)
{
    HWND dialog = WaitDialog(caption, timeoutMs);
    HWND owner;
    if (!dialog)
        return 1;
    PrintWindowLine("window", dialog);
    owner = GetWindow(dialog, GW_OWNER);
    if (owner)
        PrintWindowLine("owner", owner);
    EnumChildWindows(dialog, PrintChild, 0);
    fflush(stdout);
    return 0;
}

/* Presses the box's OK button the way a click does, by the button's own
 * notification to the dialog. */
static int AnswerDialog(const char *caption, DWORD timeoutMs)
{
    HWND dialog = WaitDialog(caption, timeoutMs);
    HWND button;
    if (!dialog)
        return 1;
    button = GetDlgItem(dialog, IDOK);
    if (!button)
        return 1;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)button);
    return 0;
}

static void CALLBACK PrintCreated(HWINEVENTHOOK hook, DWORD event, HWND window, LONG objectId,
                                  LONG childId, DWORD threadId, DWORD eventTime)
{
    (void)hook; (void)event; (void)childId; (void)threadId; (void)eventTime;
    if (objectId != OBJID_WINDOW || !window || GetAncestor(window, GA_ROOT) != window)
        return;
    PrintWindowLine("created", window);
    fflush(stdout);
}

/* Prints every top-level window that another process creates within
 * durationMs.  Out-of-context events arrive as messages, so this pumps them.
 * (Creation is the event Wine reports across processes; showing is not.)
 * Prints "ready" once the hook is in place. */
static int WatchWindows(DWORD durationMs)
{
    DWORD start;
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, NULL, PrintCreated, 0, 0,
                                         WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!hook)
        return 1;
    puts("ready");
    fflush(stdout);
    start = GetTickCount();
    while (GetTickCount() - start < durationMs) {
        MSG message;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    UnhookWinEvent(hook);
    return 0;
}

static int PrintDisplayMode(void)
{
    DEVMODEA mode;
    memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(NULL, ENUM_CURRENT_SETTINGS, &mode))
        return 1;
    printf("mode\t%lu\t%lu\t%lu\t%d\t%d\n", mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel,
           GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    fflush(stdout);
    return 0;
}

/* A saver ended by a signal gives nothing back; this is what it would have
 * done on its way out. */
static int RestoreDisplayMode(void)
{
    return ChangeDisplaySettingsA(NULL, 0) == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}

/* Stays in the desktop until it is ended: a desktop that no program uses
 * closes within a second or so, and the next program to start brings up a new
 * one while it starts.  Prints "ready" once it is in the desktop. */
static int HoldDesktop(void)
{
    if (!GetDesktopWindow())
        return 1;
    puts("ready");
    fflush(stdout);
    for (;;)
        Sleep(INFINITE);
}

static LRESULT CALLBACK ProbeWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

/* Shows a window of this process and makes it the foreground window, as a
 * user switching to another program does, then keeps it for holdMs. */
static int TakeActivation(DWORD holdMs)
{
    WNDCLASSA windowClass;
    HWND window;
    DWORD start;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = ProbeWndProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    windowClass.lpszClassName = "QuorvalinProbeClass";
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, windowClass.lpszClassName, "Quorvalin probe", WS_OVERLAPPEDWINDOW,
                             10, 10, 200, 100, NULL, NULL, windowClass.hInstance, NULL);
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    start = GetTickCount();
    while (GetTickCount() - start < holdMs) {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
    printf("foreground\t%d\n", GetForegroundWindow() == window ? 1 : 0);
    fflush(stdout);
    DestroyWindow(window);
    return 0;
}

static int Usage(void)
{
    fputs("usage: probe windows\n"
          "       probe wait-window CLASS|- TITLE|- TIMEOUT_MS\n"
          "       probe wait-gone CLASS|- TITLE|- TIMEOUT_MS\n"
          "       probe dialog CAPTION TIMEOUT_MS\n"
          "       probe answer CAPTION TIMEOUT_MS\n"
          "       probe watch DURATION_MS\n"
          "       probe mode\n"
          "       probe restore\n"
          "       probe hold\n"
          "       probe activate HOLD_MS\n",
          stderr);
    return 2;
}

int main(int argc, char **argv)
{
    const char *command = argc > 1 ? argv[1] : "";
    if (strcmp(command, "windows") == 0 && argc == 2)
        return ListWindows();
    if (strcmp(command, "wait-window") == 0 && argc == 5)
        return WaitWindow(AnyOr(argv[2]), AnyOr(argv[3]), strtoul(argv[4], NULL, 10), TRUE);
    if (strcmp(command, "wait-gone") == 0 && argc == 5)
        return WaitWindow(AnyOr(argv[2]), AnyOr(argv[3]), strtoul(argv[4], NULL, 10), FALSE);
    if (strcmp(command, "dialog") == 0 && argc == 4)
        return ShowDialog(argv[2], strtoul(argv[3], NULL, 10));
    if (strcmp(command, "answer") == 0 && argc == 4)
        return AnswerDialog(argv[2], strtoul(argv[3], NULL, 10));
    if (strcmp(command, "watch") == 0 && argc == 3)
        return WatchWindows(strtoul(argv[2], NULL, 10));
    if (strcmp(command, "mode") == 0 && argc == 2)
        return PrintDisplayMode();
    if (strcmp(command, "hold") == 0 && argc == 2)
        return HoldDesktop();
    if (strcmp(command, "restore") == 0 && argc == 2)
        return RestoreDisplayMode();
    if (strcmp(command, "activate") == 0 && argc == 3)
        return TakeActivation(strtoul(argv[2], NULL, 10));
    return Usage();
}
