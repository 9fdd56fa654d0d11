#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

// Runs `step` on the next modal dialog of type T as soon as it shows.
template <typename T>
void whenShown(std::function<void(T&)> step) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            step(*dialog);
        }
    });
    timer->start();
}
