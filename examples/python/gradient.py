import velmaris

m = velmaris.Method()
m.initial_conditions.run_time = 12.0
m.gradient.table.add(time=0.0, b=5)
m.gradient.table.add(time=10.0, b=95, flow=0.5)
m.save("gradient.vmm")
print(velmaris.Method.load("gradient.vmm"))
