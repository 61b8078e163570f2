/* A <float.h> that misstates long double as double, as dietlibc's does on x86 (the compiler's is x87). */
#include_next <float.h>
#undef LDBL_MANT_DIG
#define LDBL_MANT_DIG 53
