// The three forms a shell text can take, for tests that compare them.
#pragma once

#include "pages/tovra/brand/shell_texts.h"

using namespace tovra::pages::brand;

namespace tovra::test::contexts {

inline constexpr TextContext simplified{false, false};
inline constexpr TextContext english{true, false};
inline constexpr TextContext traditional{false, true};

} // namespace tovra::test::contexts
