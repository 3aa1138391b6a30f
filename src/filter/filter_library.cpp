// The filter library is made of the subsystem archives; this unit only gives
// the shared library a source of its own.
