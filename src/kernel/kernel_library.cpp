// The kernel library is made of the imaging and vector archives; this unit
// only gives the shared library a source of its own.
