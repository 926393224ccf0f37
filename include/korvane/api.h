/* How the functions of kvb9_32w.dll are declared. */
#ifndef KORVANE_API_H
#define KORVANE_API_H

#include <windows.h>

#include <ole2.h>

#ifdef __cplusplus
#define KVB_EXTERN_C extern "C"
#else
#define KVB_EXTERN_C extern
#endif

/* Every function is __stdcall and exported under its decorated name, such as "_OA_Initialize@0". */
#ifdef KVB_STATIC
#define KVB_API(type) KVB_EXTERN_C type __stdcall
#else
#define KVB_API(type) KVB_EXTERN_C __declspec(dllimport) type __stdcall
#endif

#endif
