// The extended probe's groups, in the order main runs them.
#ifndef LIBC_PROBE_EXTENDED_GROUPS_H
#define LIBC_PROBE_EXTENDED_GROUPS_H

void target_facts();
void printf_floating_group();
void printf_integer_group();
void printf_count_group();
void printf_wide_group();
void strtol_group();
void strtod_group();
void sscanf_group();
void classification_group();
void strerror_group();
void locale_query_group();

#endif
