// Stands in for libcups.so.2 where a test puts it first on the library path:
// a library of that name without any of libcups's functions, as a broken or
// foreign installation would have.
extern "C" {
int velotypNotLibcups = 1;
}
