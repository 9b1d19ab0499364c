/* Stands in for the system's icu.dll in the host-name check: the two C functions of ICU's UTS #46
 * interface that the product looks up, answering fixed names. The options must be the URL
 * Standard's (0x3C), else opening fails. */
#include <stdint.h>
#include <string.h>

typedef struct {
  int16_t size;
  int8_t is_transitional_different;
  int8_t reserved_b3;
  uint32_t errors;
  int32_t reserved_i2;
  int32_t reserved_i3;
} Info;

static int opened = 0;

__declspec(dllexport) void* uidna_openUTS46(uint32_t options, int* status) {
  if (options != 0x3C) {
    *status = 1; /* U_ILLEGAL_ARGUMENT_ERROR */
    return NULL;
  }
  *status = 0;
  return &opened;
}

/* "\xE2\x99\xA5.net" (a heart): a valid name whose answer tells that ICU gave it, with the hyphen
 * errors that the URL Standard ignores; "bidi.test": a bidi error; a name over 100 bytes: its
 * answer needs more than the first buffer. Anything else is disallowed. */
__declspec(dllexport) int32_t
    uidna_nameToASCII_UTF8(const void* idna, const char* name, int32_t length, char* dest,
                           int32_t capacity, Info* info, int* status) {
  static char long_answer[400];
  const char* answer = "xn--from-icu.net";
  if (idna != &opened || info == NULL || info->size != (int16_t)sizeof(Info)) {
    *status = 1;
    return 0;
  }
  info->errors = 0;
  if (length == 7 && memcmp(name, "\xE2\x99\xA5.net", 7) == 0) {
    info->errors = 0x8 | 0x20; /* leading hyphen, hyphens in 3rd and 4th place */
  } else if (length == 9 && memcmp(name, "bidi.test", 9) == 0) {
    info->errors = 0x800;
  } else if (length > 100) {
    memset(long_answer, 'a', sizeof long_answer - 1);
    answer = long_answer;
  } else {
    info->errors = 0x80;
  }
  const int32_t size = (int32_t)strlen(answer);
  if (size > capacity) {
    *status = 15; /* U_BUFFER_OVERFLOW_ERROR */
    return size;
  }
  memcpy(dest, answer, (size_t)size);
  *status = size == capacity ? -124 : 0; /* U_STRING_NOT_TERMINATED_WARNING */
  if (size < capacity) {
    dest[size] = '\0';
  }
  return size;
}
