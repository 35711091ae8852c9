// Its values join the file scope.
enum Shade {
    Dark,
    Light,
};

Shade defaultShade() { return Light; }
