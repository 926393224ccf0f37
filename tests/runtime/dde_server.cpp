// A DDE server for tests, under the service name that it is given. An item holds what was poked last, and the item
// "Command" what was executed last; a request for "Silent" takes a second.
#include <windows.h>

#include <ddeml.h>

#include <map>
#include <string>

namespace {

DWORD g_instance;
std::map<std::string, std::string> g_items;

std::string TextOf(HSZ name)
{
    char text[256] = "";
    DdeQueryStringA(g_instance, name, text, sizeof text, CP_WINANSI);
    return text;
}

std::string TextOf(HDDEDATA data)
{
    char text[256] = "";
    DdeGetData(data, reinterpret_cast<BYTE*>(text), sizeof text - 1, 0);
    return text;
}

HDDEDATA Answer(HSZ item)
{
    const std::string name = TextOf(item);
    if (name == "Silent") Sleep(1000);
    if (!g_items.contains(name)) return nullptr;
    std::string& value = g_items[name];
    return DdeCreateDataHandle(g_instance, reinterpret_cast<BYTE*>(value.data()), value.size() + 1, 0, item, CF_TEXT,
                               0);
}

HDDEDATA CALLBACK Serve(UINT type, UINT, HCONV, HSZ, HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    switch (type) {
    case XTYP_CONNECT: return reinterpret_cast<HDDEDATA>(TRUE);
    case XTYP_REQUEST: return Answer(item);
    case XTYP_POKE: g_items[TextOf(item)] = TextOf(data); break;
    case XTYP_EXECUTE:
        g_items["Command"] = TextOf(data);
        if (TextOf(data) == "quit") PostQuitMessage(0);
        break;
    default: return nullptr;
    }
    return reinterpret_cast<HDDEDATA>(DDE_FACK);
}

} // namespace

int main(int count, char** arguments)
{
    if (count != 2 || DdeInitializeA(&g_instance, Serve, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) return 1;
    DdeNameService(g_instance, DdeCreateStringHandleA(g_instance, arguments[1], CP_WINANSI), nullptr, DNS_REGISTER);
    // A test that fails must not leave the server behind.
    SetTimer(nullptr, 0, 30'000, [](HWND, UINT, UINT_PTR, DWORD) CALLBACK { PostQuitMessage(1); });
    for (MSG message; GetMessageW(&message, nullptr, 0, 0) > 0;) DispatchMessageW(&message);
    DdeUninitialize(g_instance);
}
