/* Starts Wine's desktop process and keeps it for ten minutes.
 *
 * Otherwise each program that makes a window waits for the desktop to start, and the desktop then holds on to that
 * program's standard error, so that whoever reads it waits in turn. */
#include <process.h>
#include <windows.h>

int main(int count, char** words)
{
    GetDesktopWindow();
    if (count == 1) return _spawnl(_P_NOWAIT, words[0], "keep_desktop", "stay", NULL) == -1;
    Sleep(10 * 60 * 1000);
    return 0;
}
