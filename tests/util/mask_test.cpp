/*
 * Checks that secrets are replaced by a fixed mask, whole or as named query values inside a URL,
 * with the rest of the address left as it was.
 */
#include "util/mask.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Mask, SecretsBecomeTheMaskAndEmptyStaysEmpty) {
  EXPECT_EQ(MaskSecret("eyJhbGciOi.secret"), "****");
  EXPECT_EQ(MaskSecret(""), "");
}

TEST(Mask, QueryValuesNamedAreMaskedAndTheRestKept) {
  struct Case {
    std::string_view url, want;
  };
  // Names must match in full, so code_challenge_method, statex and xstate are kept. A name without
  // "=" has no value to mask, an empty value still gets the mask, and the fragment after "#" is
  // not treated as query.
  for (const Case& c : {
           Case{"https://login.example/authorize?client_id=c&state=s3cr3t&code_challenge=ch4ll&"
                "code_challenge_method=S256",
                "https://login.example/authorize?client_id=c&state=****&code_challenge=****&"
                "code_challenge_method=S256"},
           Case{"https://h/p?state=a#state=b", "https://h/p?state=****#state=b"},
           Case{"https://h/p?state", "https://h/p?state"},
           Case{"https://h/p?x=1&&state=", "https://h/p?x=1&&state=****"},
           Case{"https://h/p", "https://h/p"},
           Case{"https://h/p?", "https://h/p?"},
           Case{"https://h/p?statex=1&xstate=2", "https://h/p?statex=1&xstate=2"},
       }) {
    EXPECT_EQ(MaskQueryValues(c.url, {"state", "code_challenge"}), c.want) << c.url;
  }
}

}  // namespace
}  // namespace orvane
