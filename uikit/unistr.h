// String functions on internal strings (16-bit characters, 16-bit terminator).
// Translation, case, comparison and number routines go through a character-set
// object; a null one means the support library's 'CLS ' service object. Those on
// internal strings switch the object to set 1 for the call and back after it.
#pragma once

#include <windows.h>

#include "rvsupport.h"

long WINAPI UNIstrlen(const WCHAR* s);
long WINAPI UNIstrlenb(const WCHAR* s);
WCHAR* WINAPI UNIstrcpy(WCHAR* d, const WCHAR* s);
// Copies until the terminator is copied or n characters are written; no padding,
// and no terminator added at n.
WCHAR* WINAPI UNIstrncpy(WCHAR* d, const WCHAR* s, long n);
WCHAR* WINAPI UNIstrcpyASC(WCHAR* d, const char* a);
WCHAR* WINAPI UNIstrncpyASC(WCHAR* d, const char* a, long n);
WCHAR* WINAPI UNIstrcat(WCHAR* d, const WCHAR* s);
// Appends s; answers the position of the new terminator.
WCHAR* WINAPI UNIstrcatEnd(WCHAR* d, const WCHAR* s);
int WINAPI UNIstrcmp(const WCHAR* a, const WCHAR* b);
int WINAPI UNIstrncmp(const WCHAR* a, const WCHAR* b, long n);
WCHAR* WINAPI UNIstrchr(const WCHAR* s, WCHAR ch);
WCHAR* WINAPI UNIstrpbrk(const WCHAR* s, const WCHAR* set);
long WINAPI UNIstrcspn(const WCHAR* s, const WCHAR* set);
long WINAPI UNIstrspn(const WCHAR* s, const WCHAR* set);
WCHAR* WINAPI UNIstrstr(const WCHAR* s, const WCHAR* t);
// The first token of s (the delimiter after it overwritten with 0), or null; keeps
// no position between calls.
WCHAR* WINAPI UNIstrtok(WCHAR* s, const WCHAR* delimiters);
void WINAPI UNIstrset(WCHAR* s, WCHAR ch, long n);
int WINAPI UNIispunct(WCHAR ch);
int WINAPI UNIstrxlateASC(const char* a, WCHAR* d);

long WINAPI UNIstrxlate(const char* p, WCHAR* d, RVSCLS* cls = nullptr);
long WINAPI UNIstrxlate(const void* s, void* d, int from, int to, RVSCLS* cls = nullptr);
long WINAPI UNIstrnxlate(const char* p, WCHAR* d, long n, RVSCLS* cls = nullptr);
long WINAPI UNIstrnxlate(const WCHAR* s, char* p, long n, RVSCLS* cls = nullptr);
long WINAPI UNIstrnxlate(const void* s, void* d, int from, int to, long n, RVSCLS* cls = nullptr);
// Fixed-point digits of value (digits after the point) into d; the decimal
// position and the sign come back apart.
WCHAR* WINAPI UNIfcvt(WCHAR* d, double value, int digits, int* decimal, int* sign, RVSCLS* cls = nullptr);
double WINAPI UNIatof(const WCHAR* s, WCHAR** end, RVSCLS* cls = nullptr);
long WINAPI UNIatol(const WCHAR* s, RVSCLS* cls = nullptr);
int WINAPI UNIatoi(const WCHAR* s, RVSCLS* cls = nullptr);
int WINAPI UNIstricmp(const WCHAR* a, const WCHAR* b, RVSCLS* cls = nullptr);
int WINAPI UNIstrnicmp(const WCHAR* a, const WCHAR* b, long n, RVSCLS* cls = nullptr);
int WINAPI UNIstrequal(const WCHAR* a, const WCHAR* b, RVSCLS* cls = nullptr);
int WINAPI UNIstrequal(const WCHAR* a, const WCHAR* b, int ignoreCase, RVSCLS* cls);
int WINAPI UNIstrnequal(const WCHAR* a, const WCHAR* b, long n, int ignoreCase, RVSCLS* cls = nullptr);
WCHAR* WINAPI UNIstrlwr(WCHAR* s, RVSCLS* cls = nullptr);
WCHAR* WINAPI UNIstrupr(WCHAR* s, RVSCLS* cls = nullptr);
// Upper-cases each run of non-zero characters within the first n characters.
WCHAR* WINAPI UNImemupr(WCHAR* s, long n, RVSCLS* cls = nullptr);
WCHAR WINAPI UNIchrupr(WCHAR ch, RVSCLS* cls = nullptr);
