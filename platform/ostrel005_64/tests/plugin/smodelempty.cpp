// A library whose name fits the spring-model pattern but which offers only an entry of
// another plug-in type, so loading it as a spring model must fail.
extern "C" __attribute__((visibility("default"))) void* kavoro_create_cmodel(unsigned, unsigned, const char*) {
    static int object = 0;
    return &object;
}
