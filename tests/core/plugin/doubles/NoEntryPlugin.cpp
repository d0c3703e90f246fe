// A library that is not a COM server: it lacks DllGetClassObject.
#include <windows.h>

extern "C" __declspec(dllexport) int NotAPlugin() {
    return 0;
}
