import QtQuick

// The look of the row being dragged in a reorderable list: the row, marked
// as the dragged copy, grows from 1 to 1.02 of its size along ease-in-out
// (cubic-bezier 0.42, 0, 0.58, 1) as `animationValue` goes from 0 to 1.
//
//   ProxyDecorator { animationValue: dragProgress; DecorationListItem {} }
ProxyDecoratorProvider {
    id: decorator

    property real animationValue: 0
    readonly property real factor: 1 + 0.02 * easeInOut(animationValue)

    scale: factor

    function easeInOut(t) {
        const x = Math.max(0, Math.min(1, t))
        // The curve's parameter for x, by bisection (x grows with it).
        const bezier = (s, a, b) => 3 * a * s * (1 - s) * (1 - s) + 3 * b * s * s * (1 - s) + s * s * s
        let low = 0, high = 1
        for (let i = 0; i < 40; ++i) {
            const mid = (low + high) / 2
            if (bezier(mid, 0.42, 0.58) < x)
                low = mid
            else
                high = mid
        }
        return bezier((low + high) / 2, 0, 1)
    }
}
