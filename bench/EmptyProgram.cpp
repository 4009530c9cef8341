// A C++ program that does nothing: what starting any program costs, measured beside lumaqc.
int main() {
    return 0;
}
