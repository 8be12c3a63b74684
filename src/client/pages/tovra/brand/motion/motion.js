.pragma library

// The one curve the shell moves along: fast at first, settling gently.
function easeOutCubic(t) {
    const u = 1 - Math.max(0, Math.min(1, t));
    return 1 - u * u * u;
}
