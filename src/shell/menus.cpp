// Pull-down menus (to be written).
