// The texts a user sees, as the tests expect them: written here by hand from
// what the user is promised, never taken from the product's own constants, so
// a wrong product text still fails a test.
#pragma once

namespace expected {

// ---- the simulator ---------------------------------------------------------------

// ---- the installer ---------------------------------------------------------------

}  // namespace expected
