# The package's version; the build's project version must match it (a test
# compares them).
__version__ = "0.1.0"
