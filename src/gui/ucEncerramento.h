#pragma once
// The windows end the program only through this request: 0 closed or saved,
// 1 no rights to manage the service. The configuration mode installs the
// handler that ends the process; tests install one that records the code.
#include <functional>

namespace gui {

void SetPedidoEncerrar(std::function<void(int)> handler);
void PedidoEncerrar(int codigo);

}  // namespace gui
