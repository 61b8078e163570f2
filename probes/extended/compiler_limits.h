// The limits some libraries' headers leave out in C++ (newlib's LLONG_MAX, dietlibc's INTMAX_MAX and
// FLT_EVAL_METHOD), taken from the compiler's own predefined macros; include after the headers.
#ifndef LIBC_PROBE_EXTENDED_COMPILER_LIMITS_H
#define LIBC_PROBE_EXTENDED_COMPILER_LIMITS_H

#ifndef LLONG_MAX
#define LLONG_MAX __LONG_LONG_MAX__
#endif
#ifndef LLONG_MIN
#define LLONG_MIN (-LLONG_MAX - 1LL)
#endif
#ifndef ULLONG_MAX
#define ULLONG_MAX (LLONG_MAX * 2ULL + 1ULL)
#endif
#ifndef INTMAX_MAX
#define INTMAX_MAX __INTMAX_MAX__
#endif
#ifndef INTMAX_MIN
#define INTMAX_MIN (-INTMAX_MAX - 1)
#endif
#ifndef UINTMAX_MAX
#define UINTMAX_MAX __UINTMAX_MAX__
#endif
#ifndef SIZE_MAX
#define SIZE_MAX __SIZE_MAX__
#endif
#ifndef PTRDIFF_MAX
#define PTRDIFF_MAX __PTRDIFF_MAX__
#endif
#ifndef PTRDIFF_MIN
#define PTRDIFF_MIN (-PTRDIFF_MAX - 1)
#endif
#ifndef FLT_EVAL_METHOD
#define FLT_EVAL_METHOD __FLT_EVAL_METHOD__
#endif

#endif
