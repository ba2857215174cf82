// An instance of a template with external linkage, which the compiler emits as a weak
// symbol: what the path-object check must find. Compiled, never run.
template <int N>
int quenoril_weak_probe(int a) {
    return a + N;
}

template int quenoril_weak_probe<1>(int);
