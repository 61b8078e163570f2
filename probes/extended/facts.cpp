// The target facts a judgement of the extended transcript depends on: sizes, limits and float formats.
#include <float.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>

#include "compiler_limits.h"
#include "groups.h"
#include "writer.h"

namespace {

// Writes one "fact NAME => VALUE" line through the shared line writer. Widening to long long lets
// one signature take the size_t results of sizeof as well as signed macros.
void fact(const char *name, long long value)
{
    line_text("fact ");
    line_string(name);
    line_text(" => ");
    line_dec(value);
    line_end();
}

}  // namespace

void target_facts()
{
    fact("CHAR_BIT", CHAR_BIT);
    // Converting -1 keeps it negative only where plain char is signed; an unsigned 8-bit char
    // turns it into 255, so the fact is 0.
    fact("char_is_signed", static_cast<char>(-1) < 0 ? 1 : 0);
    fact("sizeof(short)", sizeof(short));
    fact("sizeof(int)", sizeof(int));
    fact("sizeof(long)", sizeof(long));
    fact("sizeof(long long)", sizeof(long long));
    fact("sizeof(size_t)", sizeof(size_t));
    fact("sizeof(ptrdiff_t)", sizeof(ptrdiff_t));
    fact("sizeof(intmax_t)", sizeof(intmax_t));
    fact("sizeof(wchar_t)", sizeof(wchar_t));
    fact("sizeof(void *)", sizeof(void *));
    fact("DBL_MANT_DIG", DBL_MANT_DIG);
    fact("LDBL_MANT_DIG", LDBL_MANT_DIG);
    // This value can be negative (-1 means indeterminable), which the signed parameter preserves.
    fact("FLT_EVAL_METHOD", FLT_EVAL_METHOD);
#ifdef __STDC_IEC_559__
    fact("__STDC_IEC_559__", 1);
#else
    fact("__STDC_IEC_559__", 0);
#endif
}
