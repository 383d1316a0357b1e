// A shared library that is no filter module: it exports no DllGetClassObject.
extern "C" int NotAClassObject()
{
    return 0;
}
