// Symbol visibility of the two libraries.
//
// VELMARIS_HOST_API marks what velmaris_host exports, VELMARIS_METHOD_API what
// velmaris_method exports. Each library defines its *_BUILD macro while it is
// compiled; VELMARIS_STATIC turns both into nothing for the static builds that
// the unit tests link. Everything not marked stays private to its library.
#ifndef VELMARIS_HOST_EXPORT_H_
#define VELMARIS_HOST_EXPORT_H_

#if defined(VELMARIS_STATIC)
#define VELMARIS_HOST_API
#define VELMARIS_METHOD_API
#elif defined(_WIN32)
#if defined(VELMARIS_HOST_BUILD)
#define VELMARIS_HOST_API __declspec(dllexport)
#else
#define VELMARIS_HOST_API __declspec(dllimport)
#endif
#if defined(VELMARIS_METHOD_BUILD)
#define VELMARIS_METHOD_API __declspec(dllexport)
#else
#define VELMARIS_METHOD_API __declspec(dllimport)
#endif
#else
#define VELMARIS_HOST_API __attribute__((visibility("default")))
#define VELMARIS_METHOD_API __attribute__((visibility("default")))
#endif

#endif  // VELMARIS_HOST_EXPORT_H_
