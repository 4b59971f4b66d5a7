// Put first on the include path of the data library: every Qt Widgets header
// includes this one, so a widget header in src/data stops the build here.
#error "src/data is below the screens: it must not include Qt Widgets headers"
