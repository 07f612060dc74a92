// A small program built twice (SAMPLE_BUILD 1 and 2) so the patch tests have
// two real builds of one program to diff.
#include <cstdio>
#include <cstring>

namespace {

#if SAMPLE_BUILD == 1
const char* greeting() {
  return "sample build 1";
}
int checksum(const char* text) {
  int sum = 0;
  for (const char* p = text; *p != '\0'; ++p) sum += *p;
  return sum;
}
#else
const char* greeting() {
  return "sample build 2, a little longer";
}
unsigned checksum(const char* text) {
  unsigned sum = 2166136261u;
  for (const char* p = text; *p != '\0'; ++p)
    sum = (sum ^ static_cast<unsigned char>(*p)) * 16777619u;
  return sum;
}
const char* farewell() {
  return "built again";
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::printf("%s\n", greeting());
  if (argc > 1) std::printf("%u\n", static_cast<unsigned>(checksum(argv[1])));
#if SAMPLE_BUILD != 1
  std::printf("%s\n", farewell());
#endif
  return std::strlen(greeting()) > 0 ? 0 : 1;
}
