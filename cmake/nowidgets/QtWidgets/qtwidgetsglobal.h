// Put first on the include path of the core, data and rules libraries: every
// Qt Widgets header includes this one, so a widget header there stops the build.
#error "core, data and rules are below the widgets: they must not include Qt Widgets headers"
